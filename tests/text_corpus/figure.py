#!/usr/bin/env python3
"""figure.py OUT.pdf OUT.txt: a matplotlib figure with its default PDF
output (Type 3 fonts), and the text it holds.

A figure's labels have no reading order of their own; the text lists them
in the order matplotlib draws them (the axes with their tick labels and
labels, the title, the legend), one paragraph each.
"""
import sys

import matplotlib

matplotlib.use('pdf')
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main(pdf, text):
    t = np.linspace(0, 10, 400)
    fig, ax = plt.subplots(figsize=(6.4, 4.8))
    legend = ['fast decay of the envelope', 'slow decay of the envelope']
    ax.plot(t, np.exp(-0.5 * t), label=legend[0])
    ax.plot(t, np.exp(-0.1 * t), label=legend[1])
    title = 'Damped waves in a long spring'
    xlabel, ylabel = 'time since release (s)', 'amplitude of the wave (mm)'
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.legend(loc='upper right')
    fig.savefig(pdf, metadata={'CreationDate': None})
    xticks = [label.get_text() for label in ax.get_xticklabels()]
    yticks = [label.get_text() for label in ax.get_yticklabels()]
    # Tick labels outside the axes' limits are not drawn.
    xlim, ylim = ax.get_xlim(), ax.get_ylim()
    xticks = [s for s, v in zip(xticks, ax.get_xticks()) if xlim[0] <= v <= xlim[1]]
    yticks = [s for s, v in zip(yticks, ax.get_yticks()) if ylim[0] <= v <= ylim[1]]
    with open(text, 'w', encoding='utf-8') as f:
        f.write('\n\n'.join([' '.join(xticks), xlabel, '\n'.join(yticks), ylabel, title,
                             '\n'.join(legend)]) + '\n')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
