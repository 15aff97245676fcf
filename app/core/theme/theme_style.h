#pragma once

#include <QProxyStyle>

namespace pellacorda {

// Fusion, as both themes draw every widget with it, with check boxes and radio buttons outlined
// in the palette's hint colour on a dark page. Fusion outlines them in a darker shade of the
// page, which vanishes on a dark one and leaves only the tick to see.
class ThemeStyle : public QProxyStyle
{
public:
    ThemeStyle();

    void drawPrimitive(PrimitiveElement element,
                       const QStyleOption *option,
                       QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace pellacorda
