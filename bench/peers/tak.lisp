;; Takeuchi's function, tak 24 16 8, answer 9
(defun tak (x y z)
  (if (< y x)
      (tak (tak (- x 1) y z) (tak (- y 1) z x) (tak (- z 1) x y))
      z))
(let ((r (tak 24 16 8)))
  (cond ((= r 9) (write-line "ok") (ext:exit 0))
        (t (format t "~a~%" r) (ext:exit 1))))
