#pragma once

namespace tidewell::sync {

// The two kinds of function call a client runs. They travel alike and differ
// only in when their result is released (see RequestManager).
enum class RequestKind { mutation, action };

}  // namespace tidewell::sync
