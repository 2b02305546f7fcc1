// Keeps Mesa's driver loaded once the last display closes, so that what it
// keeps for the process is reported with its module name by the leak
// checker (and can be told apart from leaks of the code under test).
#pragma once

namespace test_support {

void PinGlDriver();

}  // namespace test_support
