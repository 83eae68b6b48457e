#include "panel/win32/RunPanel.h"

namespace veldrin {

int RunPanel(frmMain& window) {
    window.Form_Load();
    if (window.Failed()) {
        return 1;
    }
    window.ShowCentred();
    MSG message{};
    BOOL got = FALSE;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (!window.HandleKey(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // -1: the loop itself failed, and the program cannot go on.
    return got < 0 ? 1 : static_cast<int>(message.wParam);
}

} // namespace veldrin
