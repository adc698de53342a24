// The least a Qt Widgets program does to show a window: one empty window the size of the
// welcome screen. The start-up benchmark measures korvat against it. With --text the window
// shows one line of text, so the cost of the fonts alone can be told apart.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Empty");
  window.resize(640, 440);
  if (text) {
    auto* label = new QLabel("A full-length, computer-adaptive diagnostic test", &window);
    label->move(40, 76);
  }
  window.show();
  return QApplication::exec();
}
