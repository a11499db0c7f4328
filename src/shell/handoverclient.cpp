// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/handoverclient.h"

#include "common/console.h"
#include "common/programstate.h"
#include "gateway/handover.h"
#include "platform/paths.h"
#include "platform/singleinstance.h"
#include "shell/program.h"
#include "storage/pagequeue.h"

namespace rufblitz {

std::optional<int> PageThroughGateway(const QString& arguments, const ProgramOptions& options) {
    const std::unique_ptr<HandOverLink> link = HandOverLink::Open();
    if (!link) {
        return std::nullopt;
    }
    ProgramState state;
    state.Paths.ProgramDirectory = ProgramDirectory();
    const std::optional<CommandLineCalls> calls =
        CallsForCommandLine(state, arguments, TellOnConsole);
    if (!calls) {
        return 2;
    }
    // Members the book no longer has or holds without a number are reported here; the rest go to
    // the gateway.
    QList<PlannedOutcome> outcomes;
    QList<QueuedPage> pages;
    QList<qsizetype> pageOf;  // the call each page is for
    for (qsizetype i = 0; i < calls->Calls.size(); ++i) {
        const PlannedCall& call = calls->Calls[i];
        PlannedOutcome outcome{call.Label, call.WithoutRequest};
        if (call.Request) {
            const auto& request = std::get<PageRequest>(*call.Request);
            QueuedPage page;
            page.Label = call.Label;
            page.Number = request.Number;
            page.Message = request.Message;
            page.NumberAsName = request.NumberAsName;
            page.RecipientName = request.RecipientName;
            pages.append(page);
            pageOf.append(i);
            outcome.What = PlannedOutcome::Kind::NotCalled;
        }
        outcomes.append(outcome);
    }
    if (!pages.isEmpty()) {
        if (!link->Send(EncodeHandOverRequest(pages))) {
            TellOnConsole(
                QStringLiteral("Das Gateway nimmt den Ruf nicht an. Es wird nichts "
                               "gesendet."));
            return 2;
        }
        bool done = false;
        while (!done) {
            const std::optional<QByteArray> line = link->NextLine();
            const std::optional<HandOverMessage> message =
                line ? DecodeHandOverMessage(*line) : std::nullopt;
            if (!message) {
                TellOnConsole(QStringLiteral(
                    "Das Gateway wurde beendet, bevor jeder Ruf ein Ergebnis hatte; was noch "
                    "aussteht, bleibt in seiner Warteschlange und geht bei seinem nächsten Start "
                    "hinaus."));
                break;
            }
            const bool known = message->Index >= 0 && message->Index < pages.size();
            switch (message->What) {
                case HandOverMessage::Status:
                    if (options.Verbose && known) {
                        TellOnConsole(CallStatusPrefix(calls->Calls, pageOf[message->Index]) +
                                      message->Text);
                    }
                    break;
                case HandOverMessage::Problem:
                    TellOnConsole(message->Text);
                    break;
                case HandOverMessage::Outcome:
                    if (known) {
                        outcomes[pageOf[message->Index]] = message->Result;
                    }
                    break;
                case HandOverMessage::Refused:
                    TellOnConsole(message->Text);
                    return 2;
                case HandOverMessage::Done:
                    done = true;
                    break;
            }
        }
    }
    return FinishCommandLine(*calls, outcomes);
}

}  // namespace rufblitz
