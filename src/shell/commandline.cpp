#include "shell/commandline.h"

#include <QStringList>

#include "common/inputrules.h"
#include "common/recipientorder.h"
#include "platform/text.h"
#include "storage/recipients.h"

namespace rufblitz {

namespace {

CommandLinePage Refused(const QString& message) {
    return CommandLinePage{std::nullopt, message};
}

// A page needs a number to dial, whichever form named it.
CommandLinePage Page(PageRequest request) {
    if (request.Number.isEmpty()) {
        return Refused(QStringLiteral("Wählen Sie vorher einen gespeicherten Empfänger aus!"));
    }
    return CommandLinePage{std::move(request), QString()};
}

CommandLinePage DirectForm(const QString& arguments) {
    const qsizetype r = arguments.indexOf(QLatin1String("R:"));
    if (r < 0) {
        return Refused(QStringLiteral("Im Command kann keine Rufnummer gefunden werden!"));
    }
    const QString number = arguments.mid(r + 2, MaxNumberLength);
    const qsizetype m = arguments.indexOf(QLatin1String("M:"));
    if (m < 0 || arguments.mid(m + 2).isEmpty()) {
        return Refused(QStringLiteral("Die Message muß mindestens ein Zeichen enthalten!"));
    }
    const QString message = arguments.mid(m + 2, MaxMessageLength);
    if (CheckMessageCharacters(message) != 0) {
        return Refused(QStringLiteral("Die Message enthält ungültige Zeichen!"));
    }
    return Page(PageRequest{number, message, true, QString()});
}

CommandLinePage NameForm(const QString& arguments, const QString& bookPath) {
    const QString name = arguments.mid(1);
    QList<RecipientEntry> entries = ListRecipients(bookPath);
    SortRecipients(entries);
    QStringList names;
    for (const RecipientEntry& e : entries) {
        names << e.Name;
    }
    const int found = FindRecipientForNameForm(names, name);
    if (found < 0) {
        return Refused(QStringLiteral("Kein Empfänger mit dem Namen %1 gefunden!").arg(name));
    }
    const RecipientRecord record = ReadRecipient(bookPath, entries[found].Slot);
    return Page(PageRequest{record.Number, TrimBlanks(record.Message), false, names[found]});
}

}  // namespace

CommandLinePage PageFromCommandLine(const QString& arguments, const QString& bookPath) {
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1Char('#')) {
        return DirectForm(arguments);
    }
    return NameForm(arguments, bookPath);
}

}  // namespace rufblitz
