/*
 * Builds form and section views as primitive content whose children are the given sections or
 * rows.
 */
#include "platform/ui/Form.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

Form::Form(std::vector<View> sections) : View(PrimitiveContent::view(kind::Form{}, std::move(sections))) {}

Section::Section(std::string header, std::vector<View> rows)
    : View(PrimitiveContent::view(kind::Section{std::move(header)}, std::move(rows))) {}

}  // namespace tidewell::platform::ui
