#include "main/my_app.h"

#include "core/utils/provider_tree.h"

namespace pellacorda {

MyApp::MyApp(std::unique_ptr<ProviderTree> tree, QWidget *parent)
    : QWidget(parent), m_tree(std::move(tree))
{
    setWindowTitle(QStringLiteral("Pellacorda Desktop"));
}

MyApp::~MyApp() = default;

} // namespace pellacorda
