#include "Unit1.h"

#include "LuaString.h"
#include "Sleep.h"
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

// A pause of SET STA or SET AP. A request to end the program ends the command there, silently:
// nothing more goes to the module once the user has asked the program to end.
void Pause()
{
    if (!Sleep(kPauseMs)) throw EAbort("Operation aborted");
}

} // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner, Form1Description())
{
    TPublished& published = Published();
    published.Field("IdTelnet1", IdTelnet1);
    published.Field("Memo1", Memo1);
    published.Field("Button1", Button1);
    published.Field("StatusBar1", StatusBar1);
    published.Field("Edit1", Edit1);
    published.Field("Label1", Label1);
    published.Field("Edit2", Edit2);
    published.Field("Label2", Label2);
    published.Field("GroupBox1", GroupBox1);
    published.Field("Button2", Button2);
    published.Field("Button3", Button3);
    published.Field("Button4", Button4);
    published.Field("Button5", Button5);
    published.Field("GroupBox2", GroupBox2);
    published.Field("Edit3", Edit3);
    published.Field("Edit4", Edit4);
    published.Field("Edit5", Edit5);
    published.Field("Edit6", Edit6);
    published.Field("Button6", Button6);
    published.Field("Button7", Button7);
    published.Field("Label3", Label3);
    published.Field("Label4", Label4);
    published.Field("Button8", Button8);
    published.Field("Button9", Button9);
    published.Field("Button10", Button10);
    published.Field("Button11", Button11);

    published.Method("IdTelnet1DataAvailable", this, &TForm1::IdTelnet1DataAvailable);
    published.Method("Button1Click", this, &TForm1::Button1Click);
    published.Method("Memo1KeyDown", this, &TForm1::Memo1KeyDown);
    published.Method("FormCreate", this, &TForm1::FormCreate);
    published.Method("FormClose", this, &TForm1::FormClose);
    published.Method("Button2Click", this, &TForm1::Button2Click);
    published.Method("Button3Click", this, &TForm1::Button3Click);
    published.Method("Button4Click", this, &TForm1::Button4Click);
    published.Method("Button5Click", this, &TForm1::Button5Click);
    published.Method("Button6Click", this, &TForm1::Button6Click);
    published.Method("Button7Click", this, &TForm1::Button7Click);
    published.Method("IdTelnet1Connect", this, &TForm1::IdTelnet1Connect);
    published.Method("IdTelnet1Disconnect", this, &TForm1::IdTelnet1Disconnect);
    published.Method("Button8Click", this, &TForm1::Button8Click);
    published.Method("Button9Click", this, &TForm1::Button9Click);
    published.Method("Button10Click", this, &TForm1::Button10Click);
    published.Method("Button11Click", this, &TForm1::Button11Click);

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
    IdTelnet1->Port = StrToInt(Edit2->Text());
    IdTelnet1->Host = Edit1->Text();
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
    SettingsIni.WriteString(kSection, "Edit1", Edit1->Text());
    SettingsIni.WriteString(kSection, "Edit2", Edit2->Text());
}

void TForm1::Button2Click(TComponent*) { IdTelnet1->SendText(kPrintStationAddress); }
void TForm1::Button3Click(TComponent*) { IdTelnet1->SendText(kPrintHeap); }
void TForm1::Button4Click(TComponent*) { IdTelnet1->SendText(kPrintFileList); }
void TForm1::Button5Click(TComponent*) { IdTelnet1->SendText(kScanAccessPoints); }

void TForm1::Button6Click(TComponent*)
{
    Pause();
    const AnsiString name = Edit3->Text();
    if (name.empty()) return;
    const AnsiString password = Edit4->Text();
    if (password.empty()) return;
    IdTelnet1->SendText(kModeText);
    Pause();
    IdTelnet1->SendText("wifi.sta.config(" + Quoted(name) + "," + Quoted(password) + ")");
    Pause();
}

void TForm1::Button7Click(TComponent*)
{
    Pause();
    const AnsiString name = Edit5->Text();
    if (name.empty()) return;
    IdTelnet1->SendText(kModeText);
    Pause();
    IdTelnet1->SendText("wifi.ap.config({ssid=" + Quoted(name) + "," + Quoted(Edit6->Text()) + "})");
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
