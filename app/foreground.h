// Whether the keys that end a full-screen run reach it.
//
// The run asks for the foreground when its windows are made; its stub, which Windows gave the
// foreground, allowed that. Windows may still refuse: the foreground lock holds when the stub
// itself was not in the foreground, or when the user touched another program in between, and a
// window may take the foreground later (a program with the right to). A run in the background
// still gets the mouse, since its windows are topmost and cover the displays, but the keyboard
// goes to the foreground window: a key would end nothing and would be typed into the program
// behind the show. So the run also listens to the keyboard in the background (a raw-input sink):
// a key pressed while it is in the background ends it as a key on its own window does, and the
// first mouse input in the background takes the foreground, which input to the run's own window
// allows, so that keys come to the run from then on.
//
// Pure: the Windows glue reports what happened and does what is asked (app/windows.cpp).
#pragma once

enum class BackgroundInput { KeyDown, KeyUp, Mouse };
enum class ForegroundStep { None, EndRun, TakeForeground };

class ForegroundHandOver {
  public:
    // The result of asking for the foreground at start (SetForegroundWindow's).
    void Started(bool gotForeground) { foreground_ = gotForeground; }
    // Input that reached the run: `inBackground` when it came while another program's window had
    // the foreground (a raw-input sink's report, or mouse input with the foreground elsewhere).
    ForegroundStep OnInput(BackgroundInput input, bool inBackground);
    // The result of taking the foreground when asked to.
    void Took(bool gotForeground) { foreground_ = gotForeground; }
    // Whether the run holds the foreground as far as it knows.
    bool Foreground() const { return foreground_; }

  private:
    bool foreground_ = false;
};
