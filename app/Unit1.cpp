#include "Unit1.h"

#include "LuaString.h"
#include "Sleep.h"
#include "StationCommand.h"
#include "SysUtils.h"
#include "Unit1Dfm.h"

TForm1* Form1 = nullptr;
TIniFile SettingsIni("./kelvara.ini");

namespace {

constexpr const char* kSection = "Edits";
constexpr const char* kDefaultAddress = "192.168.4.1";
constexpr const char* kDefaultPort = "23";

constexpr uint32_t kPauseMs = 1500;
constexpr const char* kModeText = "wifi.setmode(wifi.STATIONAP)";

// The query texts, named after what they ask of the module. Each goes out exactly as it stands:
// the blank that begins ChipID and FlashID is part of the texts the tool has always sent, and
// Lua skips it, so it stays rather than make these two bytes on the wire differ.
constexpr const char* kPrintStationAddress = "print(wifi.sta.getip())";
constexpr const char* kPrintHeap = "print(node.heap())";
constexpr const char* kPrintFileList = "for n,s in pairs(file.list()) do print(n..\" size: \"..s) end";
constexpr const char* kScanAccessPoints =
    "function listap(t) for k,v in pairs(t) do  print(k..\" : \"..v) end end  wifi.sta.getap(listap) ";
constexpr const char* kRestartModule = "node.restart()";
constexpr const char* kFormatFileStore = "file.format()";
constexpr const char* kPrintChipId = " print(node.chipid())";
constexpr const char* kPrintFlashId = " print(node.flashid())";

AnsiString Quoted(const AnsiString& Text) { return "\"" + EscapeLuaString(Text) + "\""; }

// The text of Box; one the system's code page cannot hold is refused, naming the box as the
// window labels it, before anything goes out.
AnsiString TextOf(const TEdit* Box)
{
    try {
        return Box->Text();
    } catch (const EEncodingError&) {
        throw EEncodingError("The system's code page cannot represent the text in " + Box->AccessibleName());
    }
}

// A pause of SET STA or SET AP. A request to end the program ends the command there, silently:
// nothing more goes to the module once the user has asked the program to end.
void Pause()
{
    if (!Sleep(kPauseMs)) throw EAbort("Operation aborted");
}

} // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner, Form1Description())
{
    // Each name is published under its own identifier, so that a misspelt name cannot compile.
#define KELVARA_PUBLISH_FIELD(Name) published.Field(#Name, Name)
#define KELVARA_PUBLISH_METHOD(Name) published.Method(#Name, this, &TForm1::Name)
    TPublished& published = Published();
    KELVARA_PUBLISH_FIELD(IdTelnet1);
    KELVARA_PUBLISH_FIELD(Memo1);
    KELVARA_PUBLISH_FIELD(Button1);
    KELVARA_PUBLISH_FIELD(StatusBar1);
    KELVARA_PUBLISH_FIELD(Edit1);
    KELVARA_PUBLISH_FIELD(Label1);
    KELVARA_PUBLISH_FIELD(Edit2);
    KELVARA_PUBLISH_FIELD(Label2);
    KELVARA_PUBLISH_FIELD(GroupBox1);
    KELVARA_PUBLISH_FIELD(Button2);
    KELVARA_PUBLISH_FIELD(Button3);
    KELVARA_PUBLISH_FIELD(Button4);
    KELVARA_PUBLISH_FIELD(Button5);
    KELVARA_PUBLISH_FIELD(GroupBox2);
    KELVARA_PUBLISH_FIELD(Edit3);
    KELVARA_PUBLISH_FIELD(Edit4);
    KELVARA_PUBLISH_FIELD(Edit5);
    KELVARA_PUBLISH_FIELD(Edit6);
    KELVARA_PUBLISH_FIELD(Button6);
    KELVARA_PUBLISH_FIELD(Button7);
    KELVARA_PUBLISH_FIELD(Label3);
    KELVARA_PUBLISH_FIELD(Label4);
    KELVARA_PUBLISH_FIELD(Button8);
    KELVARA_PUBLISH_FIELD(Button9);
    KELVARA_PUBLISH_FIELD(Button10);
    KELVARA_PUBLISH_FIELD(Button11);

    KELVARA_PUBLISH_METHOD(IdTelnet1DataAvailable);
    KELVARA_PUBLISH_METHOD(Button1Click);
    KELVARA_PUBLISH_METHOD(Memo1KeyDown);
    KELVARA_PUBLISH_METHOD(FormCreate);
    KELVARA_PUBLISH_METHOD(FormClose);
    KELVARA_PUBLISH_METHOD(Button2Click);
    KELVARA_PUBLISH_METHOD(Button3Click);
    KELVARA_PUBLISH_METHOD(Button4Click);
    KELVARA_PUBLISH_METHOD(Button5Click);
    KELVARA_PUBLISH_METHOD(Button6Click);
    KELVARA_PUBLISH_METHOD(Button7Click);
    KELVARA_PUBLISH_METHOD(IdTelnet1Connect);
    KELVARA_PUBLISH_METHOD(IdTelnet1Disconnect);
    KELVARA_PUBLISH_METHOD(Button8Click);
    KELVARA_PUBLISH_METHOD(Button9Click);
    KELVARA_PUBLISH_METHOD(Button10Click);
    KELVARA_PUBLISH_METHOD(Button11Click);
#undef KELVARA_PUBLISH_FIELD
#undef KELVARA_PUBLISH_METHOD

    const TIdTelnetDescription& telnet = IdTelnet1Description();
    auto component = std::make_unique<TIdTelnet>(this);
    component->Port = telnet.Port;
    component->Terminal = telnet.Terminal;
    component->OnDataAvailable = published.MethodAddress<TTnDataAvail>(telnet.OnDataAvailable);
    component->OnConnect = published.MethodAddress<TClientEvent>(telnet.OnConnect);
    component->OnDisconnect = published.MethodAddress<TClientEvent>(telnet.OnDisconnect);
    InsertComponent(telnet.Name, std::move(component));

    Load(Form1Description());
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is the TTnDataAvail event's
void TForm1::IdTelnet1DataAvailable(AnsiString Buffer)
{
    Memo1->Lines().Add(StringReplaceAll(TrimRight(Buffer), "\n", ""));
}

void TForm1::Button1Click(TComponent*)
{
    if (IdTelnet1->IsOpen()) {
        IdTelnet1->CloseSession();
        return;
    }
    // Both read first: a box that is refused leaves Port and Host as they were.
    const AnsiString port = TextOf(Edit2);
    const AnsiString host = TextOf(Edit1);
    IdTelnet1->Port = StrToInt(port);
    IdTelnet1->Host = host;
    IdTelnet1->OpenSession();
}

void TForm1::Memo1KeyDown(TComponent*, uint16_t& Key, TShiftState)
{
    if (Key != VK_RETURN) return;
    TStrings& lines = Memo1->Lines();
    IdTelnet1->SendText(lines[lines.Count() - 1]);
}

void TForm1::FormCreate(TComponent*)
{
    Edit1->SetText(SettingsIni.ReadString(kSection, "Edit1", kDefaultAddress));
    Edit2->SetText(SettingsIni.ReadString(kSection, "Edit2", kDefaultPort));
    for (TButton* button : {Button3, Button4, Button5, Button7, Button8, Button9, Button10, Button11})
        button->SetVisible(false);
    Memo1->SetEnabled(false);
    Edit5->SetEnabled(false);
    StatusBar1->Panels().Items(0).SetText("Disconnect");
}

void TForm1::FormClose(TComponent*, TCloseAction&)
{
    // Both read first: a box that is refused leaves the file as it was.
    const AnsiString address = TextOf(Edit1);
    const AnsiString port = TextOf(Edit2);
    // Another copy closing at the same moment must not leave its port beside this one's address.
    const ProfileLock lock = SettingsIni.Lock();
    SettingsIni.WriteString(kSection, "Edit1", address);
    SettingsIni.WriteString(kSection, "Edit2", port);
}

void TForm1::Button2Click(TComponent*) { IdTelnet1->SendText(kPrintStationAddress); }
void TForm1::Button3Click(TComponent*) { IdTelnet1->SendText(kPrintHeap); }
void TForm1::Button4Click(TComponent*) { IdTelnet1->SendText(kPrintFileList); }
void TForm1::Button5Click(TComponent*) { IdTelnet1->SendText(kScanAccessPoints); }

void TForm1::Button6Click(TComponent*)
{
    Pause();
    const AnsiString name = TextOf(Edit3);
    if (name.empty()) return;
    const AnsiString password = TextOf(Edit4);
    if (password.empty()) return;
    // Built first: a line the serial console cannot take is refused before anything goes out.
    const AnsiString command = IdTelnet1->SerialSession() ? StationCommand::OverSerialLine(name, password)
                                                          : StationCommand::OverTelnet(name, password);
    IdTelnet1->CheckLine(command);
    IdTelnet1->SendText(kModeText);
    Pause();
    IdTelnet1->SendText(command);
    Pause();
}

void TForm1::Button7Click(TComponent*)
{
    Pause();
    const AnsiString name = TextOf(Edit5);
    if (name.empty()) return;
    // Read before the first send, so that a refused box sends nothing.
    const AnsiString password = TextOf(Edit6);
    const AnsiString command = "wifi.ap.config({ssid=" + Quoted(name) + "," + Quoted(password) + "})";
    IdTelnet1->CheckLine(command);
    IdTelnet1->SendText(kModeText);
    Pause();
    IdTelnet1->SendText(command);
    Pause();
}

void TForm1::IdTelnet1Connect()
{
    GroupBox1->SetEnabled(true);
    GroupBox2->SetEnabled(true);
    StatusBar1->Panels().Items(0).SetText("Connect");
}

void TForm1::IdTelnet1Disconnect() { StatusBar1->Panels().Items(0).SetText("Disconnect"); }

void TForm1::Button8Click(TComponent*) { IdTelnet1->SendText(kRestartModule); }
void TForm1::Button9Click(TComponent*) { IdTelnet1->SendText(kFormatFileStore); }
void TForm1::Button10Click(TComponent*) { IdTelnet1->SendText(kPrintChipId); }
void TForm1::Button11Click(TComponent*) { IdTelnet1->SendText(kPrintFlashId); }
