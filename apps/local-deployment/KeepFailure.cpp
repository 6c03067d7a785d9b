/*
 * Turns the system error number in a StorageError into the sentence a failed mutation shows,
 * mapping a few errno values to plain causes.
 */
#include "KeepFailure.h"

#include <cerrno>

namespace tidewell::localdeployment {

namespace {

const char* plainReason(int systemError) {
    switch (systemError) {
        case ENOSPC:
            return "no space left on the device";
        case EDQUOT:
            return "the disk quota is used up";
        case EROFS:
            return "the folder is read-only";
        case EACCES:
        case EPERM:
            return "permission to write the folder was denied";
        case EIO:
            return "the device reported an error";
        // Any other errno, including zero, gets the general wording.
        default:
            return "the file could not be written";
    }
}

}  // namespace

std::string keepFailureMessage(const platform::StorageError& error) {
    return std::string("Could not keep the change: ") + plainReason(error.systemError);
}

}  // namespace tidewell::localdeployment
