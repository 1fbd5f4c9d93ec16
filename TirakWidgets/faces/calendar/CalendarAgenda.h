#pragma once

// The short agenda at the end of the calendar face: the day's occasions
// (public holidays first), the personal events and the undone tasks due that
// day, in at most `limit` rows; each of events and tasks is promised a row
// when present, and a public holiday lowers that promise by one.

#include "TirakCore/calendar/Occasion.h"
#include "TirakWidgets/faces/chrome/FaceContext.h"
#include "TirakWidgets/faces/kit/FaceLayout.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <QString>

#include <optional>
#include <vector>

namespace tirak::widgets::face {

struct AgendaRow {
    enum class Kind { occasion, event, task };
    Kind kind = Kind::occasion;
    QString id;
    QString title;
    QString icon;         // glyph name
    bool holiday = false;
    QString accessibility;
    bool privacySensitive = false;

    friend bool operator==(const AgendaRow&, const AgendaRow&) = default;
};

struct Agenda {
    std::vector<AgendaRow> rows;
    std::optional<QString> emptyText; // instead of rows, when the day has nothing
};

// `occasions` are the day's occasions in their own order.
Agenda selectAgenda(const std::vector<Occasion>& occasions, const TirakEntry& entry, int limit);

// The agenda as a node: a list of rows, or the empty-state text.
NodePtr agendaView(const Agenda& agenda, const FaceContext& context);

} // namespace tirak::widgets::face
