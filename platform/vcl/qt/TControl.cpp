#include "TControl.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QWidget>

#include <cmath>

#include "MainThread.h"
#include "TAccessibleFit.h"
#include "TextConversion.h"

namespace {

constexpr int kDesignPixelsPerInch = 96;

// The description names Windows faces. One that is not installed becomes its nearest relative
// here: a fixed-pitch face for the typewriter ones, the sans face for everything else.
QString FamilyFor(const AnsiString& Name)
{
    QString wanted = ToQString(Name);
    if (QFontDatabase::hasFamily(wanted)) return wanted;
    static const char* const kFixedPitch[] = {"Courier New", "Courier", "Lucida Console", "Consolas", "Fixedsys"};
    for (const char* fixed : kFixedPitch) {
        if (wanted.compare(QLatin1String(fixed), Qt::CaseInsensitive) != 0) continue;
        if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Mono"))) return QStringLiteral("DejaVu Sans Mono");
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) return QStringLiteral("DejaVu Sans");
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont ToQFont(const QString& Family, const TFont& Font)
{
    QFont font(Family);
    const int height = std::abs(Font.Height);
    font.setPointSize(std::max(1, int(std::lround(height * 72.0 / kDesignPixelsPerInch))));
    font.setBold(Font.Bold);
    return font;
}

QColor ToQColor(TColor Color)
{
    switch (Color) {
    case clBtnFace: return QApplication::palette().color(QPalette::Button);
    case clWindowText: return QApplication::palette().color(QPalette::WindowText);
    default: return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
    }
}

// Disabled included: a disabled control keeps the colours its description gives it.
void SetRoleColor(QWidget& Widget, std::initializer_list<QPalette::ColorRole> Roles, const QColor& Color)
{
    QPalette palette = Widget.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const auto role : Roles) palette.setColor(group, role, Color);
    Widget.setPalette(palette);
}

} // namespace

struct TControl::Impl {
    QPointer<QWidget> Widget;
    QObject Context;
    // What the font's face name stands for here, once SetFont has found it.
    QString Family;
};

TControl::TControl(TComponent* AOwner, TControl* AParent, QWidget* AHandle)
    : TComponent(AOwner), d_(std::make_unique<Impl>()), parent_(AParent)
{
    d_->Widget = AHandle;
}

TControl::~TControl() = default;

QWidget* TControl::Handle() const { return d_->Widget.data(); }

bool TControl::HandleAllocated() const { return true; }

QObject* TControl::Context() const { return &d_->Context; }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AssertMainThread();
    Handle()->setGeometry(ALeft, ATop, AWidth, AHeight);
    TAccessibleFit::Changed(Handle());
}

int TControl::Left() const { return Handle()->x(); }
int TControl::Top() const { return Handle()->y(); }
int TControl::Width() const { return Handle()->width(); }
int TControl::Height() const { return Handle()->height(); }

bool TControl::Visible() const { return !Handle()->isHidden(); }
void TControl::SetVisible(bool Value)
{
    AssertMainThread();
    Handle()->setVisible(Value);
}

bool TControl::Enabled() const { return !Handle()->testAttribute(Qt::WA_ForceDisabled); }
void TControl::SetEnabled(bool Value)
{
    AssertMainThread();
    Handle()->setEnabled(Value);
}

void TControl::SetFont(const TFont& Value)
{
    AssertMainThread();
    font_ = Value;
    // Most controls show a face of their form's: they take the family a parent found for its name,
    // since each look-up runs the whole rule set of the font configuration.
    d_->Family.clear();
    for (const TControl* c = parent_; c != nullptr && d_->Family.isEmpty(); c = c->parent_)
        if (c->font_.Name == Value.Name) d_->Family = c->d_->Family;
    if (d_->Family.isEmpty()) d_->Family = FamilyFor(Value.Name);
    Handle()->setFont(ToQFont(d_->Family, Value));
    SetRoleColor(*Handle(), {QPalette::WindowText, QPalette::Text}, ToQColor(Value.Color));
}

void TControl::SetColor(TColor Value)
{
    AssertMainThread();
    color_ = Value;
    // A form's colour is its background only: the boxes on it keep their own white.
    if (Handle()->isWindow())
        SetRoleColor(*Handle(), {QPalette::Window}, ToQColor(Value));
    else
        SetRoleColor(*Handle(), {QPalette::Window, QPalette::Base}, ToQColor(Value));
}

void TControl::ShowTooltip(const AnsiString& Text) { Handle()->setToolTip(ToQString(Text)); }

void TControl::ShowAccessibleName(const AnsiString& Text) { Handle()->setAccessibleName(ToQString(Text)); }

void TControl::SetTabStop(bool Stop)
{
    if (!Stop) Handle()->setFocusPolicy(Qt::NoFocus);
}

bool TControl::CanFocus() const
{
    const QWidget* widget = Handle();
    return widget->isVisibleTo(widget->window()) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

bool TControl::Focused() const { return Handle()->window()->focusWidget() == Handle(); }

void TControl::SetFocus()
{
    AssertMainThread();
    Handle()->setFocus(Qt::OtherFocusReason);
}
