// The application's start-up, run as the program runs it.
#include <QTimer>
#include <cstdio>

#include "app.h"
#include "fake_platform.h"
#include "main_dialog.h"

using namespace rampolo;

int main(int argc, char** argv)
{
    CRampoloApp app(argc, argv);
    int failures = 0, checks = 0;
    auto check = [&](bool ok, const char* what) {
        ++checks;
        std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
        failures += ok ? 0 : 1;
    };

    check(app.applicationVersion() == "1.2.0.0", "version 1.2.0.0");
    check(!app.windowIcon().isNull(), "window icon set");
    check(app.applicationName() == "Rampolo" &&
              app.property("applicationDescription").toString() ==
                  "Extract and display the VCGT values of an ICC/ICM profile file",
          "name and description");

    testing::FakePlatform old;
    old.versionSupported = false;
    check(app.run(old) == 1, "refused system ends the run");
    check(old.messages.size() == 1 && old.messages[0].text == "Rampolo requires Windows 10 or higher!" &&
              old.messages[0].caption == "Error" && old.messages[0].kind == MessageKind::Error,
          "refusal message");

    testing::FakePlatform current;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CRampoloDlg*>(w))
                dialog->reject();
    });
    check(app.run(current) == 0, "the run ends when the dialog closes");
    check(current.messages.isEmpty(), "no message on a supported system");

    std::printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
