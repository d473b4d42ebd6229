#ifndef ZEL_PLUGIN_HOST_KMESSAGEHANDLER_H
#define ZEL_PLUGIN_HOST_KMESSAGEHANDLER_H
// Internal: not part of the interface.

/// The host's message boxes. Each shows a title, a text and up to three buttons (null for
/// none), blocks, and answers the chosen button's number, 1 for the first; 0 when closed
/// without a choice.
class KMessageHandler
{
public:
    int DisplayMessage(const char* title, const char* text, const char* button1, const char* button2,
                       const char* button3, int, int);
    int DisplayWarning(const char* title, const char* text, const char* button1, const char* button2,
                       const char* button3, int, int);
};

KMessageHandler* GetMainMessageHandler();
/// A message with a check box labelled checkBox, whose state comes back in checked; the button
/// chosen (from 1).
int KtDisplayMessageWithCheckBox(const char* title, const char* text, const char* button1, const char* button2,
                                 const char* button3, const char* checkBox, bool& checked);
int KtDisplayMessage(const char* title, const char* text, const char* button1, const char* button2, const char* button3,
                     int, int);

#endif
