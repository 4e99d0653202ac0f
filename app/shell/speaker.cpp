#include "app/shell/speaker.h"

#include "common/screenreader.h"

#if CORVANE_HAVE_TEXT_TO_SPEECH
#include <QTextToSpeech>
#endif

#include <memory>

namespace cvn {
namespace {

Speaker &installed()
{
    static Speaker speaker;
    return speaker;
}

void speakWithEngine(const QString &text)
{
#if CORVANE_HAVE_TEXT_TO_SPEECH
    static std::unique_ptr<QTextToSpeech> engine;
    if (!engine)
        engine = std::make_unique<QTextToSpeech>();
    if (engine->state() != QTextToSpeech::Error)
        engine->say(text);
#else
    Q_UNUSED(text)
#endif
}

} // namespace

void speakToScreenReader(const QString &text)
{
    if (!ScreenReaderActive())
        return;
    if (installed())
        installed()(text);
    else
        speakWithEngine(text);
}

Speaker setSpeaker(Speaker speaker)
{
    Speaker previous = std::move(installed());
    installed() = std::move(speaker);
    return previous;
}

} // namespace cvn
