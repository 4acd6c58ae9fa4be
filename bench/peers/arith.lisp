;; double-float arithmetic: pi by the midpoint rule for the integral
;; of 4/(1+x*x) over 0..1 in 20000 steps
(defun pimid (n)
  (let ((h (/ 1d0 n)) (s 0d0))
    (dotimes (i n (* s h))
      (let ((x (* (+ i 0.5d0) h)))
        (incf s (/ 4d0 (+ 1d0 (* x x))))))))
(let ((p (pimid 20000)))
  (cond ((< 3.14158d0 p 3.1416d0) (write-line "ok") (ext:exit 0))
        (t (format t "~a~%" p) (ext:exit 1))))
