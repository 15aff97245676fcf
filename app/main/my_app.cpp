#include "main/my_app.h"

namespace pellacorda {

MyApp::MyApp(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Pellacorda Desktop"));
}

} // namespace pellacorda
