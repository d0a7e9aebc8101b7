// The floor for the window's start-up: a Qt Widgets program that shows one empty 541 x 382
// window and runs the event loop, nothing else. bench/startup.sh times it beside brenvik.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(541, 382);
  window.setWindowTitle("empty");
  window.show();
  return QApplication::exec();
}
