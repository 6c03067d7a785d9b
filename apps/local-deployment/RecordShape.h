#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// The shape of the records the demo account keeps: the kind of each table
// and, in each document, the kind of each field that the deployment or the
// app reads. A data file of another shape is set aside rather than read, so
// that no record the account serves fails to read, in the deployment or in
// the app.
struct RecordShape final {
    // A table whose value is documents: a list of many, or one.
    struct DocumentTable {
        bool holdsMany = false;
        // As a line about one of them names it ("blocklist", "focus session").
        std::string_view documentName;
    };

    // The table of that name, if it holds documents.
    static std::optional<DocumentTable> documentTable(std::string_view table);
    // How a line names `document` of `table`: "the blocklist \"b1\"", "the
    // focus session"; its identifier escaped, for it may come from a file.
    static std::string nameOf(const DocumentTable& table, const nlohmann::json& document);

    // Why the account's tables are not of the kept shape, naming the document
    // and the field, if they are not.
    static std::optional<std::string> problemIn(const nlohmann::json& account);
};

}  // namespace tidewell::localdeployment
