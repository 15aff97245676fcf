#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <optional>

namespace pellacorda {

// When the last sync run ended, as the sync panel tells it: "agora há pouco", minutes, today's
// time, or the date and time for an earlier day.
QString formatLastSync(const std::optional<TimePoint> &time, TimePoint now);

} // namespace pellacorda
