// A bare Qt window program: the reference for start-up time.
#include "firstpaint.h"

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 300);
    FirstPaint watch(&window);
    window.show();
    return app.exec();
}
