#pragma once

namespace orq {

// The application's names, icon and accessibility, set once after the QApplication exists and
// before the first window: the program and the tests that drive its real window share them.
void setUpApplication();

} // namespace orq
