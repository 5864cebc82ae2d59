#!/usr/bin/python3
"""Builds models/face_restorer.onnx from the face restorer's training checkpoint
(models/checkpoints/face_restorer.pt, tools/train/train_face.py): the U-Net at the face pass's
contract, input `images` [1, 3, 512, 512] RGB 0..1, output `output` the same shape clipped to 0..1.
The export is deterministic: running the script again gives the same bytes.

  /usr/bin/python3 export_face_restorer.py models/checkpoints/face_restorer.pt models/face_restorer.onnx
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "train"))

import torch  # noqa: E402

import train_face  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    torch.set_num_threads(1)
    state = torch.load(sys.argv[1], map_location="cpu")["net"]
    net = train_face.FaceUNet(gate=any(k.startswith("gate.") for k in state),
                              context=any(k.startswith("context.") for k in state))
    net.load_state_dict(state)
    train_face.export(net.eval(), sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
