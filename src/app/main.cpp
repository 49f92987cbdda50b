#include "core/Application.h"
#include "core/QtDesktop.h"
#include "core/StartUp.h"

int main(int argc, char** argv) {
    reelcast::Application app(argc, argv);
    reelcast::QtDesktop desktop;
    reelcast::SetDesktop(&desktop);
    const int code = reelcast::RunStartUpSequence(app);
    reelcast::SetDesktop(nullptr);
    return code;
}
