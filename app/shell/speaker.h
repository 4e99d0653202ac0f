// Having the running screen reader speak a text (the hint of the locked-record list, the
// chart description, the percent-in-goal switch, the reminder). Speech goes through the
// platform's engine (QTextToSpeech) when one is installed; without one, or without a screen
// reader, nothing is said.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace cvn {

using Speaker = std::function<void(const QString &text)>;

// Speaks text when a screen reader runs.
void speakToScreenReader(const QString &text);

// Replaces how text is spoken (empty: the speech engine) and returns the previous one.
Speaker setSpeaker(Speaker speaker);

// Texts said one after the other. An engine says one text at a time and a new text cuts off
// the one being said, so a description of several texts would leave only its last heard.
class SpeechQueue
{
public:
    explicit SpeechQueue(Speaker say)
        : m_say(std::move(say))
    { }

    // Says the text now when nothing is being said, else after the texts before it.
    void add(const QString &text);
    // The engine finished the text it was saying (or gave up on it): the next one goes.
    void finished();
    // The engine failed: what waits is dropped.
    void clear();

    bool speaking() const { return m_speaking; }
    QStringList waiting() const { return m_waiting; }

private:
    Speaker m_say;
    QStringList m_waiting;
    bool m_speaking = false;
};

} // namespace cvn
