/*
 * Builds a scrolling dialog with a bold name, a description and a row of preview buttons for each
 * kind the controller offers. The constructor renders the previews one after another, so the
 * dialog can only be shown once the last one is done. The static preview step asks for a snapshot,
 * falls back to a placeholder and turns the result into an image. A click only emits a signal with
 * the kind's name and the family; adding the widget and closing the dialog are left to whoever
 * listens.
 */
#include "TirakWidgets/host/WidgetGallery.h"

#include "TirakWidgets/host/ConfigurationForm.h"
#include "TirakWidgets/host/HostTexts.h"
#include "TirakWidgets/host/WidgetHostController.h"
#include "TirakWidgets/host/WidgetRenderer.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tirak::widgets {

namespace {

constexpr double previewScale = 0.6;
constexpr std::chrono::milliseconds previewDeadline{3000};

} // namespace

// The environment is taken by value, so setting its family and preview flag here does not reach
// the caller's copy. The result is a null image when the kind gives neither a snapshot nor a
// placeholder.
QImage WidgetGallery::preview(const WidgetKind& kind, WidgetFamily family, WidgetEnvironment environment, double scale)
{
    const TimelineContext context{family, true, familySize(family)};
    // A preview shows the widget as it would be added: with a new widget's configuration.
    WidgetEntryPtr entry = awaitSnapshot(kind, context, ConfigurationForm::initialConfiguration(kind), previewDeadline);
    if (!entry) entry = kind.placeholder(context);
    if (!entry) return {};
    environment.family = family;
    environment.isPreview = true;
    return renderFace(kind, *entry, environment, scale).image;
}

WidgetGallery::WidgetGallery(WidgetHostController& controller, WidgetEnvironment environment, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("widget.gallery"));
    setWindowTitle(hostText("Widgets", QStringLiteral("ویجت\u200cها")));
    followHostLocale(*this);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    // Read once before the loops, so that all the previews show the same moment however long the
    // rendering takes.
    environment.now = controller.clock()->now();
    const qreal scale = devicePixelRatioF();
    for (const WidgetKind* kind : controller.kinds()) {
        const auto description = kind->description();
        auto* name = new QLabel(description.displayName);
        // The texts come from the plug-in. A label guesses the format by default, so a name with
        // markup in it would otherwise be drawn as rich text.
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        auto* text = new QLabel(description.description);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        list->addWidget(name);
        list->addWidget(text);
        auto* row = new QHBoxLayout;
        for (const auto family : description.families) {
            // With a device pixel ratio of 2 the face is rendered at 0.6 * 2 = 1.2. Marking the
            // image with ratio 2 then brings it back to 0.6 in logical units, the factor used for
            // the icon size below.
            QImage image = preview(*kind, family, environment, previewScale * scale);
            image.setDevicePixelRatio(scale);
            auto* button = new QToolButton;
            button->setObjectName(QStringLiteral("widget.gallery.") + description.kind + QLatin1Char('.')
                                  + familyName(family));
            button->setAutoRaise(true);
            button->setIcon(QPixmap::fromImage(image));
            button->setIconSize(familySize(family) * previewScale);
            button->setToolTip(description.displayName);
            // The button carries an icon and no text, so this name is what a screen reader can
            // announce.
            button->setAccessibleName(description.displayName);
            // The click comes long after this pass of the loop, when the description is gone, so
            // the handler holds its own copy of the name.
            const QString kindName = description.kind;
            connect(button, &QToolButton::clicked, this, [this, kindName, family] {
                Q_EMIT widgetChosen(kindName, family);
            });
            row->addWidget(button);
        }
        row->addStretch();
        list->addLayout(row);
    }
    if (controller.kinds().empty()) {
        auto* none = new QLabel(hostText("The widget plug-in offers no widgets.",
                                         QStringLiteral("افزونهٔ ویجت\u200cها ویجتی ندارد.")));
        none->setTextFormat(Qt::PlainText);
        list->addWidget(none);
    }
    list->addStretch();
    // The scroll area takes ownership of the content here, as the layouts do for the widgets added
    // to them.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(hostText("Close", QStringLiteral("بستن")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(820, 640);
}

} // namespace tirak::widgets
