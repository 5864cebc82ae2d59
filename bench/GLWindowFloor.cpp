// The floor of a Qt program with OpenGL: one window holding a QOpenGLWidget that clears itself.
// bench_startup times it as it times Pixelmend (fork to MapNotify) and sets the main window's
// time against it. Nothing of the project is linked, so only Qt, its GL plug-in and Mesa load.
#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

namespace {

class ClearingView : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override {
        glClearColor(0.15f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ClearingView view;
    view.resize(1280, 800);
    view.show();
    return app.exec();
}
