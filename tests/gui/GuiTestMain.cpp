// Entry of the window tests: one QApplication for the whole run, then every test.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Window tests draw off screen unless the caller chose a platform; this also lets the test
  // list be read at build time where no display exists.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
