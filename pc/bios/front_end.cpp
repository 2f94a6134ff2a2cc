// The front-end choice, and the headless front end.
#include "pc/bios/front_end.h"

namespace {
void Nothing() {}
bool NoKey(uint16_t*) { return false; }

constexpr FrontEnd kHeadless{Nothing, NoKey, NoKey, Nothing, Nothing, Nothing};
const FrontEnd* chosen = &kHeadless;
}  // namespace

void BiosSetFrontEnd(const FrontEnd* frontEnd) { chosen = frontEnd != nullptr ? frontEnd : &kHeadless; }
const FrontEnd& BiosFrontEnd() { return *chosen; }
const FrontEnd* HeadlessFrontEnd() { return &kHeadless; }
