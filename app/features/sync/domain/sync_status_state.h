#pragma once

namespace pellacorda {

// Where the sync run stands.
enum class SyncStatusState { idle, inProgress, success, failure };

} // namespace pellacorda
