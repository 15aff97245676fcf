#pragma once

#include <QWidget>

namespace pellacorda {

// The root view of the application.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
};

} // namespace pellacorda
