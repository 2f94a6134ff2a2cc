// What a volume label holds, the one rule the label field of the screens and a batch run's
// --label and --partition SIZE:LABEL both follow: letters, as capitals, digits and "_".
#pragma once

// The character a label holds for `c` typed or given: a letter as its capital, a digit or "_"
// as it is; 0 for any other character (a blank included), which the label refuses.
inline char LabelCharacter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return c;
  return 0;
}
