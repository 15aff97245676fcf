#pragma once

// What a receipt printer behind the host's spooler receives for a plain-text receipt: the
// host's framing around the prepared text in code page 850.
#include "features/printer/domain/thermal_esc_pos.h"
#include "host/code_page_850.h"
#include "support/hex_bytes.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace pellacorda::fixtures {

inline QByteArray expectedSpooledJob(const QString &text, int paperWidthMm)
{
    const auto body =
        host::encodeCodePage850(ThermalEscPos::prepare(text, paperWidthMm).toStdString());
    EXPECT_TRUE(body.has_value());
    const char *setUp = paperWidthMm == 58
                            ? "1b 40 1b 74 02 1d 50 cb cb 1d 4c 18 00 1d 57 a0 01 1b 4a 20"
                            : "1b 40 1b 74 02 1d 50 cb cb 1d 4c 20 00 1d 57 3f 02 1b 4a 20";
    const engine::ByteBuffer bytes =
        join({hex(setUp), body.value_or(engine::ByteBuffer{}),
              hex("1b 21 00 1d 21 00 1b 61 00 0a 1d 50 cb cb 1b 4a 90 1d 56 42 00")});
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace pellacorda::fixtures
