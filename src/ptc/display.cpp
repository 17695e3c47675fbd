// The members of the contract every platform answers alike: the options
// known, the display's size, the open display the window calls need, and
// where a report and a message box go first (stderr). Each platform's own
// part is in ptc/platform.h.
#include "ptc/platform.h"
#include "ptc/ptc.h"

#include <cstdio>

namespace ptc {

bool Display::option(const std::string& name) {
    if (name == "synchronized update")
        platform::useOption(*impl_, platform::Option::SynchronizedUpdate);
    else if (name == "disable logging")
        platform::useOption(*impl_, platform::Option::DisableLogging);
    else
        return false;
    return true;
}

int Display::width() const { return DisplayWidth; }

int Display::height() const { return DisplayHeight; }

void Display::requireOpen() const {
    if (!platform::isOpen(*impl_))
        throw DynamicError("the display is not open");
}

void DynamicError::report() const {
    std::fprintf(stderr, "%s%s\n", platform::StderrPrefix, what());
    std::fflush(stderr);
    platform::showReport(what());
}

void messageBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s%s: %s\n", platform::StderrPrefix, caption.c_str(), text.c_str());
    std::fflush(stderr);
    platform::showBox(caption, text);
}

} // namespace ptc
