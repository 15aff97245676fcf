#pragma once

#include <QWidget>

#include <memory>

namespace pellacorda {

class ProviderTree;

// The root view. It owns the tree of shared objects for as long as the window lives.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    explicit MyApp(std::unique_ptr<ProviderTree> tree, QWidget *parent = nullptr);
    ~MyApp() override;

    ProviderTree &providers() { return *m_tree; }

private:
    std::unique_ptr<ProviderTree> m_tree;
};

} // namespace pellacorda
