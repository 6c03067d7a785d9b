#include "platform/ui/BuildContext.h"

#include <boost/core/demangle.hpp>

namespace tidewell::platform::ui {

StateTypeClash::StateTypeClash(const std::string& key, const std::type_info& held, const std::type_info& asked)
    : std::logic_error("the view state \"" + key + "\" holds " + boost::core::demangle(held.name()) +
                       " and was asked for as " + boost::core::demangle(asked.name())) {}

}  // namespace tidewell::platform::ui
