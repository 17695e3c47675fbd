// What a platform says for the members of the contract that are written
// once (ptc/display.cpp): the rule is there, each platform's own part here.
// For the platforms only; the game never links it.
#pragma once

#include "ptc/ptc.h"

#include <string>

namespace ptc::platform {

// The options Display::option knows.
enum class Option { SynchronizedUpdate, DisableLogging };

// A known option was asked for.
void useOption(Display::Impl& display, Option option);
// Whether update, keyPressed, read and Surface::copyTo may be called.
bool isOpen(const Display::Impl& display);

// What starts every line the platform writes on stderr: the program's
// name where its lines say whose they are, else nothing.
extern const char* const StderrPrefix;
// After stderr: where else a report ("Error") and a message box go.
void showReport(const std::string& text);
void showBox(const std::string& caption, const std::string& text);

} // namespace ptc::platform
