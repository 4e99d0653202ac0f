/*
 * Routes a text to the replacement speaker if one is set, otherwise to the speech engine, and only
 * while a screen reader is active. Engine texts pass through a queue driven by the engine's state
 * changes: ready releases the next text, an error drops the rest. A replacement speaker gets its
 * texts directly, without the queue.
 */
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

#if CORVANE_HAVE_TEXT_TO_SPEECH
// The platform's engine behind the queue; nothing when no engine is installed.
class EngineSpeaker
{
public:
    EngineSpeaker()
        : m_queue([this](const QString &text) { m_engine->say(text); })
    {
        if (QTextToSpeech::availableEngines().isEmpty())
            return;
        m_engine = std::make_unique<QTextToSpeech>();
        QObject::connect(m_engine.get(), &QTextToSpeech::stateChanged, m_engine.get(),
                         [this](QTextToSpeech::State state) {
                             if (state == QTextToSpeech::Ready)
                                 m_queue.finished();
                             else if (state == QTextToSpeech::Error)
                                 m_queue.clear();
                         });
    }

    void say(const QString &text)
    {
        // This check also protects the queue's callback, which uses m_engine without testing it.
        if (m_engine && m_engine->state() != QTextToSpeech::Error)
            m_queue.add(text);
    }

private:
    std::unique_ptr<QTextToSpeech> m_engine;
    SpeechQueue m_queue;
};
#endif

void speakWithEngine(const QString &text)
{
#if CORVANE_HAVE_TEXT_TO_SPEECH
    // Made at the first text and kept to the end: the engine must not outlive the
    // application object in a static's destructor.
    static EngineSpeaker *engine = new EngineSpeaker;
    engine->say(text);
#else
    Q_UNUSED(text)
#endif
}

} // namespace

void SpeechQueue::add(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    if (m_speaking) {
        m_waiting.append(text);
        return;
    }
    // Set before the call, so that a finish reported from within it is not overwritten afterwards.
    m_speaking = true;
    m_say(text);
}

void SpeechQueue::finished()
{
    if (m_waiting.isEmpty()) {
        m_speaking = false;
        return;
    }
    // The speaking flag stays set here. After adding A, B and C, the first finish says B, the
    // second C, and the third clears the flag.
    m_say(m_waiting.takeFirst());
}

void SpeechQueue::clear()
{
    m_waiting.clear();
    m_speaking = false;
}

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
    // A moved-from function has an unspecified state, so the slot is assigned anew at once.
    installed() = std::move(speaker);
    return previous;
}

} // namespace cvn
