#pragma once
// Small helpers of the kit's widgets.

class CTextLabel;
class CTextButton;

// Gives a label the design width of its text plus both margins, so that it keeps one line and
// follows later scale changes.
void fitTextLabel(CTextLabel* label, int margin);
// The same for a text button (a few pixels of air on both sides).
void fitTextButton(CTextButton* button, int padding);
