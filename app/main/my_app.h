#pragma once

#include "core/localization/toolkit_translations.h"

#include <QWidget>

#include <memory>

namespace pellacorda {

class AuthGate;
class ProviderTree;
struct AppServices;

// The root view. It owns the start-up objects and the tree that publishes them for as long as the
// window lives, and follows the chosen language and theme.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    MyApp(std::unique_ptr<AppServices> services,
          std::unique_ptr<ProviderTree> tree,
          QWidget *parent = nullptr);
    ~MyApp() override;

    ProviderTree &providers() { return *m_tree; }
    AuthGate &gate() { return *m_gate; }

private:
    void applyLocale();

    // Declared in this order so the tree, whose objects use the services, goes first.
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<ProviderTree> m_tree;
    AuthGate *m_gate = nullptr;
    ToolkitTranslations m_toolkitTexts;
};

} // namespace pellacorda
