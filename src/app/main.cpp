#include "ui/application/Application.h"
#include "ui/application/QtDesktop.h"
#include "ui/application/StartUp.h"

int main(int argc, char** argv) {
    reelcast::Application app(argc, argv);
    reelcast::QtDesktop desktop;
    reelcast::SetDesktop(&desktop);
    const int code = reelcast::RunStartUpSequence(app);
    reelcast::SetDesktop(nullptr);
    return code;
}
