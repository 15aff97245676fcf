#pragma once

#include "core/theme/pellacorda_brand_variant.h"

#include <QSizeF>
#include <QSvgRenderer>
#include <QWidget>

namespace pellacorda {

// A brand image drawn to fit a fixed box, without cropping and with smooth edges, and named for
// assistive technology by its label.
class BrandMark : public QWidget
{
    Q_OBJECT
public:
    // The box the image is fitted into; the widget takes that size, rounded up.
    QSizeF markSize() const { return m_markSize; }
    PellacordaBrandVariant variant() const { return m_variant; }
    QString imagePath() const { return m_imagePath; }

protected:
    BrandMark(const QString &imagePath,
              QSizeF markSize,
              PellacordaBrandVariant variant,
              const QString &label,
              QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_imagePath;
    QSizeF m_markSize;
    PellacordaBrandVariant m_variant;
    QSvgRenderer m_image;
};

} // namespace pellacorda
