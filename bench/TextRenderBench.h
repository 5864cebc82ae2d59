#pragma once
// The render mode of bench_text: a paragraph drawn by the title effect onto a 1920 x 1080 texture.

int RunTextRenderBench(int rounds);
