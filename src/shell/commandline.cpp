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

// One option: its name and whether it may carry a value as "--name=value". An option with a
// value (a wait in seconds, say) is one more row here and a field in ProgramOptions.
struct OptionRule {
    const char* Name;
    bool TakesValue;
    // `value` is null when none was given.
    void (*Apply)(ProgramOptions& options, const QString& value);
};

const OptionRule OptionRules[] = {
    {"--help", false, [](ProgramOptions& o, const QString&) { o.Help = true; }},
    {"--version", false, [](ProgramOptions& o, const QString&) { o.Version = true; }},
    {"--verbose", false, [](ProgramOptions& o, const QString&) { o.Verbose = true; }},
};

const OptionRule* FindOption(const QString& argument, QString* value) {
    for (const OptionRule& rule : OptionRules) {
        const QLatin1String name(rule.Name);
        if (argument == name) {
            *value = QString();
            return &rule;
        }
        if (rule.TakesValue && argument.startsWith(name) && argument.size() > name.size() &&
            argument.at(name.size()) == QLatin1Char('=')) {
            *value = argument.mid(name.size() + 1);
            return &rule;
        }
    }
    return nullptr;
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

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    ParsedCommandLine parsed;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--")) {
            ++i;
            break;
        }
        QString value;
        const OptionRule* rule = FindOption(arguments.at(i), &value);
        if (rule == nullptr) {
            break;
        }
        rule->Apply(parsed.Options, value);
    }
    parsed.Arguments = arguments.mid(i);
    return parsed;
}

QString VersionText() {
    return QStringLiteral("Rufblitz " RUFBLITZ_VERSION "\n");
}

QString HelpText() {
    return QStringLiteral(
        "Aufruf: rufblitz [OPTION]... [BEFEHLSZEILE]\n"
        "Sendet numerische Funkrufe über ein Modem an Pager des SCALL-Netzes.\n"
        "\n"
        "Ohne Befehlszeile öffnet Rufblitz das Hauptfenster. Mit einer Befehlszeile\n"
        "sendet es einen Funkruf und endet. Alle Argumente ergeben, mit je einem\n"
        "Leerzeichen verbunden, die Befehlszeile; ihr erstes Zeichen wird übergangen.\n"
        "\n"
        "Formen der Befehlszeile:\n"
        "  /Name                      an den ersten Empfänger des Empfängerbuchs, der so\n"
        "                             heißt, sonst an den ersten, dessen Name \"Name\"\n"
        "                             enthält (alphabetisch, Groß- und Kleinschreibung\n"
        "                             egal), mit seiner Standard-Nachricht\n"
        "  /#R:<Nummer>M:<Nachricht>  an die Rufnummer (die 7 Zeichen nach \"R:\") die\n"
        "                             Nachricht (bis 15 Zeichen nach \"M:\": Ziffern, U,\n"
        "                             Leerzeichen, \"-\", \"(\" und \")\")\n"
        "\n"
        "Optionen (nur vor der Befehlszeile):\n"
        "  --help     diese Hilfe anzeigen und beenden\n"
        "  --version  die Version anzeigen und beenden\n"
        "  --verbose  jeden Schritt des Rufs als Zeile \"Rufblitz: <Schritt>\" auf der\n"
        "             Standardfehlerausgabe melden (das geschieht auch, wenn sie ein\n"
        "             Terminal ist)\n"
        "  --         beendet die Optionen: was folgt, ist die Befehlszeile\n"
        "\n"
        "Nach einem Ruf steht sein Ergebnis als eine Zeile auf der Standardausgabe, zum\n"
        "Beispiel \"Funkruf wurde angenommen\". Ohne Bildschirm erscheinen Meldungen als\n"
        "Zeilen \"Rufblitz: <Text>\" auf der Standardfehlerausgabe.\n"
        "\n"
        "Exit-Status:\n"
        "  0  Funkruf angenommen\n"
        "  1  Ruf versucht und gescheitert oder abgebrochen\n"
        "  2  nichts gesendet (fehlerhafte Befehlszeile, kein passender Empfänger,\n"
        "     Schnittstelle nicht verfügbar, Rufblitz läuft bereits, kein Bildschirm\n"
        "     für das Hauptfenster)\n"
        "\n"
        "Umgebung:\n"
        "  RUFBLITZ_HOME  das Programmverzeichnis mit Rufblitz.INI, EMPFANG.RBX und\n"
        "                 LOG.DAT (sonst das Verzeichnis des Programms, wenn es\n"
        "                 beschreibbar ist, oder ~/.config/rufblitz)\n"
        "  DISPLAY, WAYLAND_DISPLAY\n"
        "                 ohne beide zeigt Rufblitz keine Fenster\n"
        "\n"
        "Beispiele:\n"
        "  rufblitz /Meier\n"
        "  rufblitz --verbose /#R:1234567M:112\n"
        "\n"
        "Mehr dazu: man rufblitz\n");
}

}  // namespace rufblitz
