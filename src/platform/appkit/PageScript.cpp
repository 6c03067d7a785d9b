/*
 * Builds the served page's script, wrapping the HtmlPage script as a function ahead of the page
 * source.
 */
#include "platform/appkit/PageScript.h"

#include "platform/ui/HtmlPage.h"

namespace tidewell::platform {

std::string pageScript() {
    // Strict mode applies to all of it. The HtmlPage script becomes the body of `fitBody`,
    // declared before pageScriptSource()'s text so that text can call it.
    return "'use strict';\nconst fitBody = () => {" + std::string(ui::HtmlPage::script()) + "};\n" +
           std::string(pageScriptSource());
}

}  // namespace tidewell::platform
