// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/commandline.h"

#include <QStringList>

#include "common/inputrules.h"
#include "common/recipientorder.h"
#include "platform/text.h"
#include "storage/recipients.h"

namespace rufblitz {

namespace {

CommandLinePage Refused(const QString& message) {
    return CommandLinePage{std::nullopt, std::nullopt, message};
}

CommandLinePage DirectForm(const QString& arguments) {
    const qsizetype r = arguments.indexOf(QLatin1String("R:"));
    if (r < 0) {
        return Refused(QStringLiteral("Im Command kann keine Rufnummer gefunden werden!"));
    }
    const qsizetype m = arguments.indexOf(QLatin1String("M:"));
    if (m < 0 || arguments.mid(m + 2).isEmpty()) {
        return Refused(QStringLiteral("Die Message muß mindestens ein Zeichen enthalten!"));
    }
    const QString message = arguments.mid(m + 2, MaxMessageLength);
    if (CheckMessageCharacters(message) != 0) {
        return Refused(QStringLiteral("Die Message enthält ungültige Zeichen!"));
    }
    const PagerNumber number = CheckPagerNumber(arguments.mid(r + 2), NumberSource::DirectForm);
    if (number.Fault != NumberFault::None) {
        return Refused(
            QStringLiteral("Die Rufnummer nach \"R:\" muß aus genau 7 Ziffern bestehen!"));
    }
    return CommandLinePage{PageRequest{number.Dialled, message, true, QString()}, std::nullopt,
                           QString()};
}

// One option: its name and whether it may carry a value as "--name=value". An option with a
// value (a wait in seconds, say) is one more row here and a field in ProgramOptions.
struct OptionRule {
    const char* Name;
    // Permits a value but does not demand one. When false, "--help=x" does not match the rule and
    // so begins the argument string.
    bool TakesValue;
    // `value` is null when none was given.
    void (*Apply)(ProgramOptions& options, const QString& value);
};

const OptionRule OptionRules[] = {
    {"--help", false, [](ProgramOptions& o, const QString&) { o.Help = true; }},
    {"--version", false, [](ProgramOptions& o, const QString&) { o.Version = true; }},
    {"--verbose", false, [](ProgramOptions& o, const QString&) { o.Verbose = true; }},
    {"--warten", true,
     [](ProgramOptions& o, const QString& value) {
         if (value.isNull()) {
             o.WaitSeconds = DefaultWaitSeconds;
             return;
         }
         bool ok = false;
         const int seconds = value.toInt(&ok);
         const bool digitsOnly = std::all_of(value.begin(), value.end(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; });
         if (!ok || !digitsOnly || seconds > MaxWaitSeconds) {
             o.Problem = QStringLiteral(
                             "Die Wartezeit \"%1\" ist keine Zahl von 0 bis %2 "
                             "Sekunden. Es wird nichts gesendet.")
                             .arg(value)
                             .arg(MaxWaitSeconds);
             return;
         }
         o.WaitSeconds = seconds;
     }},
    // The address is the gateway's to check: the parser knows nothing of the network.
    {"--snpp", true,
     [](ProgramOptions& o, const QString& value) {
         o.Snpp = value.isNull() ? QString(QLatin1String("")) : value;
     }},
};

// The returned rule points into the static table and needs no freeing. `value` is written only
// when a rule matches.
const OptionRule* FindOption(const QString& argument, QString* value) {
    for (const OptionRule& rule : OptionRules) {
        const QLatin1String name(rule.Name);
        if (argument == name) {
            *value = QString();
            return &rule;
        }
        // The "=" must follow the name directly, so "--wartenden" is no option. In "--warten=600"
        // the name has 8 characters, the "=" is at index 8 and the value starts at 9.
        if (rule.TakesValue && argument.startsWith(name) && argument.size() > name.size() &&
            argument.at(name.size()) == QLatin1Char('=')) {
            *value = argument.mid(name.size() + 1);
            return &rule;
        }
    }
    return nullptr;
}

CommandLinePage NameForm(const QString& arguments, const QString& bookPath,
                         const QString& iniPath) {
    const QString name = arguments.mid(1);
    QList<RecipientEntry> entries = ListRecipients(bookPath);
    SortRecipients(entries);
    QStringList names;
    for (const RecipientEntry& e : entries) {
        names << e.Name;
    }
    // A recipient of exactly that name comes first, then a group of it, then part of a name.
    const int whole = FindName(names, name);
    if (whole < 0 && !iniPath.isEmpty()) {
        const QList<RecipientGroup> groups = LoadGroups(iniPath);
        if (const int group = FindGroup(groups, name); group >= 0) {
            return CommandLinePage{std::nullopt, groups[group], QString()};
        }
    }
    const int found = whole >= 0 ? whole : FindName(names, name, {.OrPartOfName = true});
    if (found < 0) {
        return Refused(QStringLiteral("Kein Empfänger mit dem Namen %1 gefunden!").arg(name));
    }
    const RecipientRecord record = ReadRecipient(bookPath, entries[found].Slot);
    const PagerNumber number = CheckPagerNumber(record.Number, NumberSource::SinglePage);
    if (number.Fault != NumberFault::None) {
        return Refused(NoRecipientChosenText);
    }
    return CommandLinePage{
        PageRequest{number.Dialled, TrimBlanks(record.Message), false, names[found]}, std::nullopt,
        QString()};
}

}  // namespace

CommandLinePage PageFromCommandLine(const QString& arguments, const QString& bookPath,
                                    const QString& iniPath) {
    // The size test keeps at(1) within the string; an empty or one-character string goes to the
    // name form. A name that begins with "#" cannot be reached, because "/#Meier" is read as the
    // direct form.
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1Char('#')) {
        return DirectForm(arguments);
    }
    return NameForm(arguments, bookPath, iniPath);
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    ParsedCommandLine parsed;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--")) {
            // Steps over the "--" itself: "--verbose -- --help" leaves "--help" as an argument and
            // does not set Help.
            ++i;
            break;
        }
        QString value;
        const OptionRule* rule = FindOption(arguments.at(i), &value);
        // The index stays on the unknown argument, so it is kept as the first of the rest. Options
        // after it are not looked for: "/Meier --help" keeps both as arguments.
        if (rule == nullptr) {
            break;
        }
        rule->Apply(parsed.Options, value);
    }
    parsed.Arguments = arguments.mid(i);
    return parsed;
}

QString VersionText() {
    // RUFBLITZ_VERSION must be a macro for a string literal, since it is joined to its neighbours
    // at compile time.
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
        "                             heißt, sonst an jeden Empfänger der Gruppe dieses\n"
        "                             Namens, sonst an den ersten Empfänger, dessen Name\n"
        "                             \"Name\" enthält (alphabetisch, Groß- und\n"
        "                             Kleinschreibung egal), jeweils mit der\n"
        "                             Standard-Nachricht des Empfängers\n"
        "  /#R:<Nummer>M:<Nachricht>  an die Rufnummer (die 7 Ziffern nach \"R:\") die\n"
        "                             Nachricht (bis 15 Zeichen nach \"M:\": Ziffern, U,\n"
        "                             Leerzeichen, \"-\", \"(\" und \")\")\n"
        "\n"
        "Optionen (nur vor der Befehlszeile):\n"
        "  --help     diese Hilfe anzeigen und beenden\n"
        "  --version  die Version anzeigen und beenden\n"
        "  --verbose  jeden Schritt des Rufs als Zeile \"Rufblitz: <Schritt>\" auf der\n"
        "             Standardfehlerausgabe melden (das geschieht auch, wenn sie ein\n"
        "             Terminal ist)\n"
        "  --warten[=SEKUNDEN]\n"
        "             läuft Rufblitz schon, bis zu SEKUNDEN (ohne Angabe 300) warten,\n"
        "             bis es endet, und dann senden; wartende Aufrufe kommen in der\n"
        "             Reihenfolge ihres Starts dran\n"
        "  --snpp[=[ADRESSE:]PORT]\n"
        "             als Funkruf-Gateway laufen: Rufe über SNPP (RFC 1861) annehmen,\n"
        "             in die Warteschlange stellen und über die Modems aus [SNPP]\n"
        "             Modems senden (ohne Angabe 127.0.0.1:444), bis SIGTERM\n"
        "  --         beendet die Optionen: was folgt, ist die Befehlszeile\n"
        "\n"
        "Nach einem Ruf steht sein Ergebnis als eine Zeile auf der Standardausgabe, zum\n"
        "Beispiel \"Funkruf wurde angenommen\"; bei einer Gruppe eine Zeile je Empfänger,\n"
        "\"<Name>: <Ergebnis>\". Ohne Bildschirm erscheinen Meldungen als Zeilen\n"
        "\"Rufblitz: <Text>\" auf der Standardfehlerausgabe.\n"
        "\n"
        "Exit-Status:\n"
        "  0  Funkruf angenommen (bei einer Gruppe: von jedem Empfänger)\n"
        "  1  Ruf versucht und gescheitert oder abgebrochen (bei einer Gruppe: jemand\n"
        "     wurde nicht erreicht)\n"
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
        "  rufblitz --warten=600 /Bereitschaft\n"
        "\n"
        "Mehr dazu: man rufblitz\n");
}

}  // namespace rufblitz
