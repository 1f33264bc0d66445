#pragma once
// The main window: address and port, the OPEN toggle, the command buttons, the terminal area and
// the status line, around the telnet client IdTelnet1. Every handler runs on the main thread.

#include <cstdint>

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TGroupBox.h"
#include "TIdTelnet.h"
#include "TIniFile.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TStatusBar.h"

class TForm1 : public TForm {
public:
    // Main thread. Builds the window from its form description; FormCreate runs at the end.
    explicit TForm1(TComponent* Owner);

    TIdTelnet* IdTelnet1 = nullptr;
    TMemo* Memo1 = nullptr;
    TButton* Button1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TEdit* Edit1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit2 = nullptr;
    TLabel* Label2 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TButton* Button5 = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;
    TEdit* Edit6 = nullptr;
    TButton* Button6 = nullptr;
    TButton* Button7 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TButton* Button8 = nullptr;
    TButton* Button9 = nullptr;
    TButton* Button10 = nullptr;
    TButton* Button11 = nullptr;

    // Main thread, through the receive thread's hand-off: one received block becomes one line.
    void IdTelnet1DataAvailable(AnsiString Buffer);
    // Main thread: OPEN, which connects or disconnects.
    void Button1Click(TComponent* Sender);
    // Main thread: Enter sends the terminal area's last line.
    void Memo1KeyDown(TComponent* Sender, uint16_t& Key, TShiftState Shift);
    // Main thread: address and port from the settings file, start-up state of the controls.
    void FormCreate(TComponent* Sender);
    // Main thread: address and port to the settings file.
    void FormClose(TComponent* Sender, TCloseAction& Action);
    // Main thread: the query commands GetIP, Heap, FileList, ListIP.
    void Button2Click(TComponent* Sender);
    void Button3Click(TComponent* Sender);
    void Button4Click(TComponent* Sender);
    void Button5Click(TComponent* Sender);
    // Main thread: SET STA and SET AP, each with three 1500 ms pauses of the main thread. A
    // termination request ends the pause it comes in and the command with it (EAbort).
    void Button6Click(TComponent* Sender);
    void Button7Click(TComponent* Sender);
    // Main thread, from OpenSession and CloseSession: the status line.
    void IdTelnet1Connect();
    void IdTelnet1Disconnect();
    // Main thread: the query commands Restart, Format, ChipID, FlashID.
    void Button8Click(TComponent* Sender);
    void Button9Click(TComponent* Sender);
    void Button10Click(TComponent* Sender);
    void Button11Click(TComponent* Sender);
};

// The one main window, set while it exists.
extern TForm1* Form1;
// The settings file "./kelvara.ini" in the current working directory; lives for the whole run.
extern TIniFile SettingsIni;
