/*
 * Writes the file by handing OwnedFile views of the shared pieces, in order, so no joined copy of
 * the account is ever built.
 */
#include "AccountFileText.h"

#include "platform/foundation/OwnedFile.h"

#include <string_view>

namespace tidewell::localdeployment {

std::expected<void, platform::StorageError> AccountFileText::write() const {
    std::vector<std::string_view> texts;
    texts.reserve(pieces_.size());
    for (const auto& piece : pieces_) texts.emplace_back(*piece);
    return platform::OwnedFile(path_).write(std::span<const std::string_view>(texts));
}

}  // namespace tidewell::localdeployment
