#pragma once

#include <QIconEngine>

namespace pellacorda {

// An icon drawn by its `paint` at every size: its pixmaps are painted the same way.
class PaintedIconEngine : public QIconEngine
{
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
};

} // namespace pellacorda
